#include "engine/ui/text.h"

#include "engine/resources/component_registry.h"

namespace sg {

void Text::ReadFields(FieldReader& r) {
  r.Field("text", text_);
  r.Field("color", color_);
  r.Field("fontSize", fontSize_);
  r.Field("alignment", alignment_,
          {{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
           {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
           {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
           {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
           {"LowerRight", TextAnchor::LowerRight}});
  r.Field("richText", richText_);
  r.Field("bestFit", bestFit_);
  ++version_;
}

SG_REGISTER_COMPONENT(Text);

}  // namespace sg
