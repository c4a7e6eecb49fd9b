"""How a report ends: the problems it found on standard error, and its exit status."""

import sys


def exit_status(problems):
    """1, having listed the problems under FAILED:, when there are any; 0 otherwise."""
    if problems:
        print("\nFAILED:", file=sys.stderr)
        for problem in problems:
            print(f"  {problem}", file=sys.stderr)
        return 1
    return 0
