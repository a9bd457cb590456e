/*
 * Turns an event and a later, separate reply into one blocking call. dispatch parks a sender under
 * a fresh id, emits the request and sleeps on the slot; reply finds the sender by that id and
 * fills the slot. Whoever erases the entry under the state's lock settles the call, so a second
 * reply finds nothing.
 */
#include "mcp/bridge.h"

#include "base/encoding.h"

namespace talvoy::mcp {
namespace {

// An unknown id is ignored, so dispatch can call this even after reply has removed the entry.
void forget(const McpState& state, const std::string& id) {
    // The sender leaves the table under the lock but is dropped after it: dropping wakes the
    // waiting call, which then takes the lock itself.
    ReplySender dropped;
    state.with([&](Inner& inner) {
        const auto found = inner.pending.find(id);
        if (found == inner.pending.end()) return;
        dropped = std::move(found->second.reply);
        inner.pending.erase(found);
    });
}

}  // namespace

Result<json::Json> dispatch(const McpState& state, const EmitRequest& emit, const Connection& caller,
                            std::string_view name, json::Json arguments,
                            const std::shared_ptr<CancelToken>& abandon) {
    const std::string id = base::uuid_v4();
    auto slot = std::make_shared<ReplySlot>();
    auto& clock = state.clock();
    const auto deadline = clock.steady() + kCallLifetime;
    // Count and insert share one lock: with 15 parked, two simultaneous calls cannot both enter.
    // Parking precedes emit so that an early reply finds its entry.
    const bool parked = state.with([&](Inner& inner) {
        if (inner.pending.size() >= kMaxPending) return false;
        inner.pending.emplace(id, Pending{caller.id, deadline, ReplySender(slot)});
        return true;
    });
    if (!parked) return fail("BUSY:Too many requests");
    const json::Json request = {{"id", id},
                                {"connectionId", caller.id},
                                {"userId", caller.user_id},
                                {"name", name},
                                {"arguments", std::move(arguments)}};
    if (!emit(request)) {
        forget(state, id);
        return fail("TALVOY_UNAVAILABLE");
    }
    // Captures copies because the token may outlive this call; a late cancel finds no entry.
    if (abandon) abandon->on_cancel([state, id] { forget(state, id); });
    std::unique_lock lock(slot->mutex);
    clock.wait_until(lock, slot->changed, deadline, [&] { return slot->answer.has_value() || slot->closed; });
    auto answer = std::move(slot->answer);
    // Released first so the state's lock is not taken while holding the slot's.
    lock.unlock();
    // After a timeout the entry is still parked and would keep counting towards kMaxPending.
    forget(state, id);
    if (!answer) return fail(kInterrupted);
    return std::move(*answer);
}

void reply(const McpState& state, const std::string& id, std::optional<json::Json> result,
           std::optional<std::string> error) {
    const auto now = state.clock().steady();
    ReplySender dropped;
    state.with([&](Inner& inner) {
        const auto found = inner.pending.find(id);
        if (found == inner.pending.end()) return;
        Pending pending = std::move(found->second);
        inner.pending.erase(found);
        // A reply exactly at the deadline still counts. A later one moves the sender out, to be
        // dropped after the lock is released.
        if (now > pending.deadline) {
            dropped = std::move(pending.reply);
            return;
        }
        if (error) pending.reply.send(fail(std::move(*error)));
        else pending.reply.send(result ? std::move(*result) : json::Json(nullptr));
    });
}

}  // namespace talvoy::mcp
