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
    // Every page is made when its tab is first shown.
    for (const ItemPageRegistry::Entry &e : ItemPageRegistry::entries()) tabs->addTabItem(e.identifier, e.make);
    tabs->addTabItem(QStringLiteral("QuarrowCosmetics"), [] { return new QuarrowRecycleCosmeticsViewController; });
    tabs->addTabItem(QStringLiteral("ContactPage"), [] { return new ContactViewController; });
    tabs->addTabItem(QStringLiteral("WarrantyPage"), [] { return new WarrantyPageViewController; });
    tabs->addTabItem(TabViewController::RecycleTabIdentifier, [] { return new QuarrowRecycleTabViewController; });
}
