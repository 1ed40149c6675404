#pragma once
// The HID manager that reads the keyboard's input values (usage page and
// usage of every element that reports). Open while a page needs it.
#include <QObject>

class HidManager : public QObject {
    Q_OBJECT
public:
    // Matching keyboards, keypads and any device (usage pairs (1,6), (1,7), (0,0)).
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

signals:
    void inputValue(int usagePage, int usage);
};
