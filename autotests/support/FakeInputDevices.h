#pragma once
// Kernel input devices made by a test: FIFOs in a folder of its own stand for
// devices that report fn (a FIFO knows no ioctl), each held open for writing
// by the test as the kernel holds a device while it is plugged in.
#include "platform/host/EvdevKeys.h"
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <fcntl.h>
#include <initializer_list>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

struct FakeInputDevices {
    QTemporaryDir dir;
    QMap<QString, int> writers;
    EvdevKeys::Access access{[](const QByteArray &path) { return ::open(path.constData(), O_RDONLY | O_NONBLOCK); },
                             [](int fd, int) {
                                 struct stat st {};
                                 return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
                             }};

    bool plug(const QString &name)
    {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        if (::mkfifo(path.constData(), 0600) != 0) return false;
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK);
        if (fd < 0) return false;
        writers.insert(name, fd);
        return true;
    }
    // The keyboard is pulled out: its node goes and its reader reaches the end.
    void unplug(const QString &name)
    {
        ::close(writers.take(name));
        ::unlink(QFile::encodeName(dir.filePath(name)).constData());
    }
    // One key record and its report; false when it could not be written whole.
    bool key(const QString &name, int code, int value)
    {
        input_event records[2]{};
        records[0].type = EV_KEY;
        records[0].code = quint16(code);
        records[0].value = value;
        records[1].type = EV_SYN;
        records[1].code = SYN_REPORT;
        return ::write(writers.value(name, -1), records, sizeof records) == ssize_t(sizeof records);
    }
    ~FakeInputDevices()
    {
        for (const int fd : std::as_const(writers)) ::close(fd);
    }
};
