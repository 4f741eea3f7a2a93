"""The editor's room order, shared by the include guard (check_layers.py)
and the link guard (check_room_links.py), so the two cannot disagree.

Bottom to top: core < document (the text store) < the text work over it
(boxes, search, reflow, sorting) < command < links < shell < feature rooms
< session (the composition) < any qt/ folder < the files in editor/ itself
(the programs). A room may use a sibling of its own rank only when the two
do not form a circle.
"""

RANKS = {
    "core": 0,
    "document": 1,
    "boxes": 2, "search": 2, "reflow": 2, "sorting": 2,
    "command": 3,
    "links": 4,
    "shell": 5,
    "session": 7,
}
FEATURE = 6
QT = 8
MAIN = 9


def rank_of(room):
    """The rank of a room named by its folder below editor/."""
    return RANKS.get(room, FEATURE)

