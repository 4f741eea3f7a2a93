"""The editor's room order, shared by the include guard (check_layers.py)
and the link guard (check_room_links.py), so the two cannot disagree.

Bottom to top: core < document < command < links < shell < feature rooms
< session (the composition) < any qt/ folder < the files in editor/ itself
(the programs). A feature room may use a sibling feature room only when the
two do not form a circle.
"""

RANKS = {"core": 0, "document": 1, "command": 2, "links": 3, "shell": 4, "session": 6}
FEATURE = 5
QT = 7
MAIN = 8


def rank_of(room):
    """The rank of a room named by its folder below editor/."""
    return RANKS.get(room, FEATURE)
