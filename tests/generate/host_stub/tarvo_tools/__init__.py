"""A stand-in of the host's package tarvo_tools, shipped with the tests.

It offers exactly the names a regimen module uses and nothing more. The
calculations are simple, documented formulas, so that the doses and dates a
test expects can be worked out by hand; they are not the host's own.
"""
