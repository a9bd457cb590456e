/*
 * Counts the unasked ends still inside the span, the current one included, and answers reload
 * until their number reaches max_ends.
 */
#include "gtk/shell/web_process_recovery.h"

namespace talvoy::gtk {

Recovery WebProcessRecovery::on_end(ProcessEnd end, base::SteadyTime now) {
    if (end == ProcessEnd::asked_for) return Recovery::none;
    while (!recent_.empty() && now - recent_.front() >= span) recent_.pop_front();
    recent_.push_back(now);
    return static_cast<int>(recent_.size()) >= max_ends ? Recovery::give_up : Recovery::reload;
}

}  // namespace talvoy::gtk
