#pragma once
// A scope that keeps the process's current format settings and puts them back however
// it ends: for work that changes them on the way (loading a scheme applies its
// currency) and for work done under settings of its own.
#include "foundation/FormatSettings.h"

namespace quentiva {

class TSavedFormatSettings {
public:
    // Keeps the current settings; they stay current.
    TSavedFormatSettings() : fSaved(CurrentFormatSettings()) {}
    // Keeps the current settings and makes `settings` current for the scope's life.
    explicit TSavedFormatSettings(const TFormatSettings& settings) : TSavedFormatSettings() {
        SetCurrentFormatSettings(settings);
    }
    ~TSavedFormatSettings() { Restore(); }
    TSavedFormatSettings(const TSavedFormatSettings&) = delete;
    TSavedFormatSettings& operator=(const TSavedFormatSettings&) = delete;

    // The settings that were current when the scope began.
    const TFormatSettings& Saved() const { return fSaved; }
    // Puts the kept settings back now (the end of the scope does so again).
    void Restore() const { SetCurrentFormatSettings(fSaved); }

private:
    TFormatSettings fSaved;
};

}  // namespace quentiva
