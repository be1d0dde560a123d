/*
 * Maps each ServiceStatus to fixed text; the switch has no default, so a value outside the five
 * enumerators reaches the final return and reads "InternalError".
 */
#include "platform/services/game_service_backend.h"

namespace sg::platform {

const char* ServiceStatusName(ServiceStatus s) {
  switch (s) {
    case ServiceStatus::Success:
      return "Success";
    case ServiceStatus::TimeOut:
      return "TimeOut";
    case ServiceStatus::InternalError:
      return "InternalError";
    case ServiceStatus::AuthenticationError:
      return "AuthenticationError";
    case ServiceStatus::BadInput:
      return "BadInput";
  }
  return "InternalError";
}

}  // namespace sg::platform
