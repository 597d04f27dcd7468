/*
 * Maps the consent and the pause switch to one recording state; undecided leaves the switch
 * statement and reaches the final return.
 */
#include "clipboard/HistoryRecording.h"

namespace plim {

HistoryRecording historyRecording(HistoryConsent consent, bool paused)
{
    switch (consent) {
    case HistoryConsent::keep:
        return paused ? HistoryRecording::paused : HistoryRecording::saving;
    case HistoryConsent::notNow:
        return HistoryRecording::declined;
    case HistoryConsent::undecided:
        break;
    }
    return HistoryRecording::awaitingChoice;
}

} // namespace plim
