// Drives the outside services' stand-ins: their later answers run at the
// start of every frame, their diagnostics go to the log, their files live in
// the data folder, and the web page persists the analytics file now and then.
#pragma once

#include "engine/app/engine.h"

namespace sg {

class ServicesModule : public EngineModule {
 public:
  ServicesModule();
  ~ServicesModule() override;
  void BeginFrame() override;
  void EndFrame() override;

 private:
  double lastSync_ = 0;
  bool unsynced_ = false;
};

}  // namespace sg
