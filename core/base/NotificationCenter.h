#pragma once
// The default notification centre: named notifications with a user-info map,
// always delivered on the main thread. Observers are tied to a QObject owner and
// vanish with it, so a destroyed page is never called.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QPointer>
#include <functional>
#include <vector>

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariantMap &userInfo)>;

    static NotificationCenter &defaultCenter();

    // Posting from the main thread delivers synchronously, in registration
    // order; posting from another thread queues the delivery to the main thread.
    void post(const QString &name, const QVariantMap &userInfo = {});

    void addObserver(QObject *owner, const QString &name, Handler handler);
    // Removes the owner's observers of name, or all of them when name is empty.
    void removeObserver(QObject *owner, const QString &name = QString());

    int observerCount(const QString &name) const;

signals:
    // Every post, for tests and tracing.
    void posted(const QString &name, const QVariantMap &userInfo);

private:
    NotificationCenter() = default;
    void deliver(const QString &name, const QVariantMap &userInfo);
    struct Entry {
        quint64 id;
        QPointer<QObject> owner;
        QString name;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> m_entries;
    quint64 m_nextId = 1;
};
