/*
 * Sends named notifications to the handlers registered for that name. Each handler is tied to a
 * QObject owner. post moves delivery onto the application's thread. deliver then calls the
 * matching handlers from a copy of the list, emits posted, and prunes entries. removeObserver and
 * the loss of an owner only mark an entry as dead; dead entries are dropped after the next
 * delivery of any name.
 */
#include "core/base/NotificationCenter.h"
#include <QCoreApplication>
#include <QThread>

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never deleted, so it outlives every observer.
    static NotificationCenter *instance = new NotificationCenter();
    return *instance;
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    QCoreApplication *app = QCoreApplication::instance();
    // With no application object, delivery runs on the caller's thread.
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [this, name, userInfo] { deliver(name, userInfo); }, Qt::QueuedConnection);
        return;
    }
    deliver(name, userInfo);
}

void NotificationCenter::deliver(const QString &name, const QVariantMap &userInfo)
{
    // Copy first: handlers may add or remove observers while we iterate.
    std::vector<std::shared_ptr<Entry>> snapshot;
    for (const auto &e : m_entries)
        if (e->name == name) snapshot.push_back(e);
    for (const auto &e : snapshot) {
        // The copy keeps entries alive, but one removed by an earlier handler in the same delivery
        // is still skipped.
        if (e->removed || !e->owner) continue;
        e->handler(userInfo);
    }
    emit posted(name, userInfo);
    std::erase_if(m_entries, [](const auto &e) { return e->removed || !e->owner; });
}

void NotificationCenter::addObserver(QObject *owner, const QString &name, Handler handler)
{
    // A null owner would never be called, so it is not stored.
    if (!owner) return;
    auto e = std::make_shared<Entry>();
    e->id = m_nextId++;
    e->owner = owner;
    e->name = name;
    e->handler = std::move(handler);
    m_entries.push_back(e);
}

void NotificationCenter::removeObserver(QObject *owner, const QString &name)
{
    for (auto &e : m_entries)
        if (e->owner == owner && (name.isEmpty() || e->name == name)) e->removed = true;
}

int NotificationCenter::observerCount(const QString &name) const
{
    int n = 0;
    for (const auto &e : m_entries)
        if (!e->removed && e->owner && e->name == name) ++n;
    return n;
}
