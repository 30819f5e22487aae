/*
 * Builds the dashboard's `update` entry from the core's UpdateState, copying the offer's fields
 * only when an offer exists.
 */
#include "app/update_state.h"

namespace kv::app {

updateView UpdateViewOf(const UpdateState& state, bool enabled, platform::InstallKind kind) {
  updateView view;
  view.enabled = enabled;
  view.kind = platform::InstallKindName(kind);
  if (state.offer) {
    view.version = state.offer->version;
    view.notes = state.offer->notes;
    view.addon = state.offer->addon;
  }
  view.applying = state.applying;
  // An install failure wins; restart_error shows only while error is empty, as after a rollback
  // and before the next install clears both.
  view.error = state.error.empty() ? state.restart_error : state.error;
  return view;
}

}  // namespace kv::app
