"""What each row is set against: the gap buffer of its trace, and the faster of the
persistent peers of its kind."""

from spread import same_round_ratio
from structures import PERSISTENT_PEERS


def ratio_to_gap_buffer(results, result):
    return same_round_ratio(result, results.get(("gap_buffer", result.trace)))


def best_persistent_peer(results, result):
    peers = [results.get((peer, result.trace)) for peer in PERSISTENT_PEERS[result.kind]]
    peers = [peer for peer in peers if peer and peer.ns_per_insert]
    return min(peers, key=lambda peer: peer.ns_per_insert.median) if peers else None


def ratio_to_best_peer(results, result):
    return same_round_ratio(result, best_persistent_peer(results, result))


def whole_peer_ratio(results, result):
    """A whole-history row against the faster persistent peer of its kind, per patch."""
    peers = [results.get((peer, result.trace)) for peer in PERSISTENT_PEERS[result.kind]]
    peers = [peer for peer in peers if peer and peer.spread("ns_per_patch")]
    if not peers:
        return None, None
    peer = min(peers, key=lambda peer: peer.spread("ns_per_patch").median)
    return peer, same_round_ratio(result, peer, "ns_per_patch")
