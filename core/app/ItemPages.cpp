#include "core/app/ItemPages.h"
#include "core/app/FeedbackViewController.h"
#include "core/base/TabViewController.h"
#include "flows/QuarrowRecycleCosmeticsViewController.h"
#include "flows/QuarrowRecycleTabViewController.h"
#include "flows/WarrantyPageViewController.h"
#include "tests/common/ItemPage.h"
#include "tests/common/ItemPageRegistry.h"

void ItemPages::addAllPages(TabViewController *tabs, const ItemPageHost &host)
{
    // The item pages register themselves beside their classes, in tab order.
    // Every page is made when its tab is first shown, or a moment after the
    // page before it in the test order was shown (see TabViewController).
    for (const ItemPageRegistry::Entry &e : ItemPageRegistry::entries())
        tabs->addTabItem(e.identifier, [make = e.make, host] {
            QWidget *page = make();
            if (auto *item = qobject_cast<ItemPage *>(page)) host.attach(*item);
            return page;
        });
    tabs->addTabItem(QStringLiteral("QuarrowCosmetics"), [] { return new QuarrowRecycleCosmeticsViewController; });
    tabs->addTabItem(QStringLiteral("ContactPage"), [] { return new ContactViewController; });
    tabs->addTabItem(QStringLiteral("WarrantyPage"), [] { return new WarrantyPageViewController; });
    tabs->addTabItem(TabViewController::RecycleTabIdentifier, [] { return new QuarrowRecycleTabViewController; });
}
