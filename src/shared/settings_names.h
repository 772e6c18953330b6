#pragma once
// Application, section and key names of the settings of the shared utilities
// and dialogs, so that each stored name is spelled once.
namespace qor::settings_names {}  // namespace qor::settings_names
