-- Advice for the Wayloom addon from Wayloom Companion.
-- The companion replaces this file with the advice it writes for the
-- characters of this game folder; the addon reads it when the UI loads.
-- This copy holds no advice yet.
local _, ns = ...
ns.companionInbox = nil
