/*
 * Gives a page the host's clock and, when a watcher is set, wires each session start to that
 * watcher on a later event-loop turn.
 */
#include "tests/common/ItemPageHost.h"
#include "tests/common/ItemPage.h"
#include <QTimer>

void ItemPageHost::attach(ItemPage &page) const
{
    page.setClock(clock);
    if (!itemStarted) return;
    QObject::connect(&page.session(), &ItemSession::started, &page,
                     [p = &page, watch = itemStarted] { QTimer::singleShot(0, p, [p, watch] { watch(*p); }); });
}
