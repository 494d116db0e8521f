// Where a caller stands inside the service's databases beyond the database's
// name: each database's own dialogue state, made by its table entry
// (database_table.h) and read only by that database's routines, and the pages
// of a long answer still waiting for the caller's RETURN. Kept in the
// service's session record.
#ifndef QM_HOST_DATABASE_SESSION_H_
#define QM_HOST_DATABASE_SESSION_H_

#include <any>
#include <cstddef>
#include <string>
#include <vector>

namespace qmhost {

struct DatabaseSession {
  std::vector<std::any> states;   // by table position; empty until first needed
  std::vector<std::string> more;  // pages still to send, one per RETURN
  size_t next_more = 0;
};

}  // namespace qmhost

#endif  // QM_HOST_DATABASE_SESSION_H_
