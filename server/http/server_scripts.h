// The scripts the server serves, built into it from server/http/teacher.js
// and platform/web/server_store.js.
#pragma once

namespace server {
extern const char* const teacher_script;
extern const char* const page_store_script;
}  // namespace server
