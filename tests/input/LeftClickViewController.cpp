/*
 * Registers the left click page with the item page registry at 230.
 */
#include "tests/input/LeftClickViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(LeftClickViewController, 230)
