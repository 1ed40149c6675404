#pragma once
// The SD card reader item's rules over the registry facts it probes.
#include <QVariantList>
#include <QVariantMap>

namespace SdCardCheck {

// The model has a card slot: "SD_CARD" missing or not 0.
bool hasSlot(const QVariantMap &macBookInfo);
// A USB 3 card reader port holds a card: its "port-status" is there and is
// not 2. A port without the value says nothing about a card.
bool readerPortHasCard(const QVariantMap &portProperties);
// A child of the SDXC controller holds a card: "Card Present" is the number 1.
bool sdxcChildHasCard(const QVariantMap &childProperties);
// The shared USB list holds a built-in card reader (label only, never a pass).
bool usbCardReaderListed(const QVariantList &usbDevices);

}   // namespace SdCardCheck
