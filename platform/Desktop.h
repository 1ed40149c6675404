#pragma once
// The desktop session: opening URLs in the browser and quitting.
#include <QUrl>

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool openUrl(const QUrl &url) = 0;
    virtual void quit(int exitStatus = 0) = 0;
};
