#pragma once

#include <memory>
#include <string>

#include "db/db.h"
#include "host/host.h"
#include "lib/error.h"
#include "lib/result.h"

namespace velkin {

// A shared object a handler takes from the application handle rather than as a parameter.
template <class T>
Result<std::shared_ptr<T>> handle_state(Host& host, const char* name) {
  auto p = host.state().get<T>();
  if (!p) return AppError::internal(std::string("state not managed: ") + name);
  return p;
}

// Runs fn on the connection under the Db lock, released when fn returns: handlers call
// the notifier only afterwards, since it takes Sessions and then Db itself.
template <class F>
auto with_db(Db& db, F&& fn) {
  auto conn = db.lock();
  return fn(*conn);
}

}  // namespace velkin
