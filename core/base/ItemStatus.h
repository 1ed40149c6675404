#pragma once
// A row's status inside the program. The numbers are what the list stores and
// what the service reads; they appear only where a status is stored or sent.
#include <optional>

enum class ItemStatus {
    Passed,
    Failed,
    NotDone,
    NotAvailable,
    NoTest,   // a separator row
};

constexpr int toNumber(ItemStatus s)
{
    switch (s) {
    case ItemStatus::Passed: return 1;
    case ItemStatus::Failed: return 0;
    case ItemStatus::NotDone: return -1;
    case ItemStatus::NotAvailable: return -2;
    case ItemStatus::NoTest: return -3;
    }
    return -3;
}

constexpr std::optional<ItemStatus> itemStatusFromNumber(int n)
{
    switch (n) {
    case 1: return ItemStatus::Passed;
    case 0: return ItemStatus::Failed;
    case -1: return ItemStatus::NotDone;
    case -2: return ItemStatus::NotAvailable;
    case -3: return ItemStatus::NoTest;
    default: return std::nullopt;
    }
}
