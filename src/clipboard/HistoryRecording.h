#pragma once

#include "clipboard/HistoryConsent.h"

namespace plim {

// What happens to copies right now: the consent together with the pause switch
// ("clipboard.historyPaused"). Ordered as declared.
enum class HistoryRecording {
    saving, // copies are recorded
    paused, // the user agreed, then paused recording
    declined, // the user said no
    awaitingChoice, // the user has not answered
};

// Pausing matters only while the consent is keep.
HistoryRecording historyRecording(HistoryConsent consent, bool paused);

inline bool isSaving(HistoryRecording recording)
{
    return recording == HistoryRecording::saving;
}

} // namespace plim
