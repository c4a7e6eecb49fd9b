"""What the comparison benchmark measures: the traces, the structures by kind with their
labels, the persistent peers each kind is compared with, and the order of the rows.

A structure key is a structure's name, with "@<build>" for the rows of a second build of
the project (e.g. "rope@path_copy")."""

TRACES = ["svelte", "rust23", "tesk23", "automerge"]

# Structure key -> label, in the order of the table and the chart.
REPLAY_STRUCTURES = {
    "rope": "rope, handed over",
    "rope_path_copy": "rope, path copied",
    "rope_cold": "rope, handed over, cold (fresh process)",
    "gnu_rope": "__gnu_cxx::rope",
    "cord": "absl::Cord",
    "std_string": "std::string",
    "gap_buffer": "gap buffer",
}
HISTORY_STRUCTURES = {
    "rope_history": "rope, every version kept",
    "rope_history_cold": "rope, every version kept, cold (fresh process)",
    "gnu_rope_history": "__gnu_cxx::rope, every version kept",
}
# Whole histories: every patch, deletion and insertion. The kept-versions rows cover the
# first HISTORY_RECORDS patches, as the undo histories do.
WHOLE_STRUCTURES = {
    "whole_rope": "rope, handed over",
    "whole_rope_path_copy": "rope, path copied",
    "whole_gnu_rope": "__gnu_cxx::rope",
    "whole_cord": "absl::Cord",
    "whole_std_string": "std::string",
    "whole_gap_buffer": "gap buffer",
    "whole_rope_history": "rope, every version kept",
    "whole_gnu_rope_history": "__gnu_cxx::rope, every version kept",
}
# The persistent peers each row is compared with.
PERSISTENT_PEERS = {"replay": ["gnu_rope", "cord"], "history": ["gnu_rope_history"],
                    "whole": ["whole_gnu_rope", "whole_cord"],
                    "whole_history": ["whole_gnu_rope_history"]}
# Rows of a second build of the project ("rope@path_copy"), by the build's name.
BUILD_LABELS = {"path_copy": "path-copy build"}

HISTORY_RECORDS = 20_000


def kind(structure):
    """'replay', 'history', 'whole' or 'whole_history': the table and peers of a key."""
    base = structure.split("@")[0]
    if base in WHOLE_STRUCTURES:
        return "whole_history" if base.endswith("_history") else "whole"
    return "history" if base in HISTORY_STRUCTURES else "replay"


def label(structure):
    base, _, build = structure.partition("@")
    text = (REPLAY_STRUCTURES.get(base) or HISTORY_STRUCTURES.get(base)
            or WHOLE_STRUCTURES.get(base) or base)
    return f"{text} [{BUILD_LABELS.get(build, build + ' build')}]" if build else text


def ordered_structures(results):
    """Every structure key in table order: known ones first, each build after its base."""
    known = list(REPLAY_STRUCTURES) + list(HISTORY_STRUCTURES) + list(WHOLE_STRUCTURES)
    keys = {key[0] for key in results}

    def order(key):
        base, _, build = key.partition("@")
        return (known.index(base) if base in known else len(known), build, key)

    return sorted(keys, key=order)
