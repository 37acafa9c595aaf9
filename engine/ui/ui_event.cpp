/*
 * Carries out listener calls that scene data binds by name. Invoke picks the argument, finds the
 * target and runs the operation; a refusal comes back as false with a reason, which UiEvent hands
 * to ReportBindingFailure for the log.
 */
#include "engine/ui/ui_event.h"

#include "engine/core/log.h"

namespace ironshift {

bool PersistentCall::Invoke(const Value& eventValue, std::string& error) const {
  const Value& arg = passEventValue ? eventValue : argument;
  // A component target wins: SetActive goes to the game object only when no component is set,
  // otherwise it is looked up like the other operation names.
  if (operation == "SetActive" && !target) {
    GameObject* go = Require(targetObject.get(), "UI binding target is missing");
    auto on = arg.AsBool();
    if (!on) return error = "SetActive needs true or false, got " + arg.ToJson(), false;
    go->SetActive(*on);
    return true;
  }
  Component* c = Require(target.get(), "UI binding target is missing");
  MemberFinder finder(operation);
  finder.Visit(*c);
  const OperationRef* op = finder.operation();
  if (!op) return error = "no operation " + operation + " on " + c->DebugName(), false;
  return op->invoke(arg, error);
}

void PersistentCall::Describe(Describer& d) {
  d.Field("target", target);
  d.Field("targetObject", targetObject);
  d.Field("operation", operation);
  d.Field("passEventValue", passEventValue);
}

namespace ui_detail {
void ReportBindingFailure(const Component* owner, const char* event, const std::string& error) {
  Log::ErrorF(owner ? owner->DebugName() : std::string("UI"), " ", event, ": ", error);
}
}  // namespace ui_detail

}  // namespace ironshift
