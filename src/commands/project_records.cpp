#include "commands/project_records.h"

#include "commands/record_reader.h"

namespace velkin {

Decoded<ProjectPatch> read_project_patch(const Json& v) {
  RecordReader r(v, "ProjectPatch");
  ProjectPatch p;
  p.name = r.opt_text("name");
  p.notes = r.patch_text("notes");
  p.color = r.opt_text("color");
  p.status = r.opt_text("status");
  if (!r.ok()) return Decoded<ProjectPatch>::fail(r.reason());
  return Decoded<ProjectPatch>::ok(std::move(p));
}

}  // namespace velkin
