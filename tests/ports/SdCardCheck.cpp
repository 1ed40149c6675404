/*
 * Rules for the SD card item, read from registry property maps and the shared USB list. A value
 * counts as a number only when it is valid, is neither a string nor a byte array, and converts to
 * double. So a port-status given as the text "3" says nothing about a card, even though it would
 * convert.
 */
#include "tests/ports/SdCardCheck.h"

namespace SdCardCheck {

namespace {
bool isNumber(const QVariant &v)
{
    return v.isValid() && v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray
           && v.canConvert<double>();
}
}   // namespace

bool hasSlot(const QVariantMap &info)
{
    const QVariant v = info.value(QStringLiteral("SD_CARD"));
    // Only a present value that converts to the int 0 means no slot. A non-numeric string such as
    // "none" also gives toInt() 0 and so counts as no slot.
    return !v.isValid() || v.toInt() != 0;
}

bool readerPortHasCard(const QVariantMap &p)
{
    const QVariant status = p.value(QStringLiteral("port-status"));
    return isNumber(status) && status.toLongLong() != 2;
}

bool sdxcChildHasCard(const QVariantMap &p)
{
    const QVariant v = p.value(QStringLiteral("Card Present"));
    // The comparison is exact, so 1.0 or the int 1 passes, while 2 or the string "1" do not.
    return isNumber(v) && v.toDouble() == 1.0;
}

bool usbCardReaderListed(const QVariantList &usb)
{
    for (const QVariant &v : usb) {
        const QVariantMap d = v.toMap();
        // The match is case-sensitive: "SD Card Reader" with builtIn "YES" counts, but "card
        // reader", or builtIn "yes", does not.
        if (d.value(QStringLiteral("deviceName")).toString().contains(QLatin1String("Card"))
            && d.value(QStringLiteral("builtIn")).toString() == QLatin1String("YES"))
            return true;
    }
    return false;
}

}   // namespace SdCardCheck
