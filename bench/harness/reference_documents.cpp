/*
 * Finds a trace's known final length and SHA-256 digest by a linear search of a small constant
 * table.
 */
#include "harness/reference_documents.h"

#include <array>

namespace ropebench::bench {

namespace {

constexpr std::array<ReferenceDocument, 4> kReferenceDocuments{{
    {"svelte", 93'984, "c674729af545ff20a1bea35cf9b6682cfef018d6707b75a72729cb510594bb36"},
    {"rust23", 602'857, "af65254fa163feb94ada1918ab5a6decf320b539083c7f233d93da7880cb4713"},
    {"tesk23", 488'475, "e7a69bcf19c73e1fd3ae5ae31d974207eda354e440e36565c8c7cacf54158541"},
    {"automerge", 697'093, "c4066065a062c2e17c9b6464ae6f715f0917b0c815c5e59d21e6b35d4c4bf4c1"},
}};

}  // namespace

std::optional<ReferenceDocument> referenceDocument(std::string_view traceName) {
  for (const ReferenceDocument& document : kReferenceDocuments) {
    // The match is exact, case included. The copy's views point at string literals, so they
    // outlive any caller.
    if (document.trace == traceName) return document;
  }
  return std::nullopt;
}

}  // namespace ropebench::bench
