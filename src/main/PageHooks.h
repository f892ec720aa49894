#pragma once

#include <QString>
#include <functional>

// What the main window and its start-up handlers ask of the four pages. The
// pages fill these in as they come into being; an unset entry does nothing.
struct PageHooks
{
    // Delivery page
    std::function<void()> refreshDelivery;                    // shown again
    std::function<void(const QString &)> fillDeliveryAccounts; // department code
    std::function<void()> reloadProvinceGroups;               // business configuration changed
    // Monitor page
    std::function<void()> monitorFirstShow;                   // the first query, once
    std::function<void(const QString &)> fillMonitorAccounts;
    // Tool page
    std::function<void()> refreshToolPages;
    std::function<void()> clearChildCountInput;
    // Settings page
    std::function<void()> showSenderAddressBook;
    std::function<void()> showImportTemplates;
    std::function<void()> showPrintTemplates;
    std::function<void()> showMonthlyCards;
    std::function<void(const QString &)> refreshDepartments;
    // The main window's busy overlay
    std::function<void()> stopLoading;

    template <typename F, typename... Args>
    static void call(const F &hook, Args &&...args)
    {
        if (hook)
            hook(std::forward<Args>(args)...);
    }
};
