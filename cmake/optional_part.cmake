# The tests and the comparison benchmark need libraries that the program does not, so a
# machine without them can still build and run ropebench. Each such part has a cache choice:
# AUTO (the default) builds it when its library is there and otherwise leaves it out with a
# one-line notice; ON insists, so that asking for the part cannot silently give less; OFF
# leaves it out without looking.

# ropebench_part_choice(<choice variable> <result variable>): AUTO, ON or OFF.
function(ropebench_part_choice choice_var result_var)
  string(TOUPPER "${${choice_var}}" choice)
  if(choice STREQUAL "AUTO")
    set(result AUTO)
  elseif(${choice_var})
    set(result ON)
  else()
    set(result OFF)
  endif()
  set(${result_var} ${result} PARENT_SCOPE)
endfunction()

# ropebench_part_decision(<choice> <library found> <missing> <left out> <result variable>):
# whether the part is built; <missing> says what is not there and which package brings it,
# <left out> what the build is without it.
function(ropebench_part_decision choice_var found missing left_out result_var)
  ropebench_part_choice(${choice_var} choice)
  if(choice STREQUAL "OFF")
    set(result OFF)
  elseif(found)
    set(result ON)
  elseif(choice STREQUAL "ON")
    message(FATAL_ERROR "${choice_var} is ${${choice_var}}: ${missing}; install it, or configure "
                        "with -D${choice_var}=AUTO (left out when missing) or OFF")
  else()
    message(STATUS "${missing}: ${left_out}")
    set(result OFF)
  endif()
  set(${result_var} ${result} PARENT_SCOPE)
endfunction()
