#pragma once

#include "platform/number_text.h"

// Sets the locale formats for one test and puts the previous ones back.
class LocaleGuard {
public:
    explicit LocaleGuard(QChar decimalSeparator) : saved_(localeFormats())
    {
        LocaleFormats f = saved_;
        f.decimalSeparator = decimalSeparator;
        setLocaleFormats(f);
    }
    explicit LocaleGuard(const LocaleFormats& formats) : saved_(localeFormats()) { setLocaleFormats(formats); }
    ~LocaleGuard() { setLocaleFormats(saved_); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    LocaleFormats saved_;
};
