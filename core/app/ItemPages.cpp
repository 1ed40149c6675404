#include "core/app/ItemPages.h"
#include "core/app/FeedbackViewController.h"
#include "core/base/TabViewController.h"
#include "flows/QuarrowRecycleCosmeticsViewController.h"
#include "flows/QuarrowRecycleTabViewController.h"
#include "flows/WarrantyPageViewController.h"
#include "tests/common/ItemPageRegistry.h"

void ItemPages::addAllPages(TabViewController *tabs)
{
    // The item pages register themselves beside their classes, in tab order.
    for (const ItemPageRegistry::Entry &e : ItemPageRegistry::entries()) tabs->addTabItem(e.identifier, e.make());
    tabs->addTabItem(QStringLiteral("QuarrowCosmetics"), new QuarrowRecycleCosmeticsViewController);
    tabs->addTabItem(QStringLiteral("ContactPage"), new ContactViewController);
    tabs->addTabItem(QStringLiteral("WarrantyPage"), new WarrantyPageViewController);
    tabs->addTabItem(TabViewController::RecycleTabIdentifier, new QuarrowRecycleTabViewController);
}
