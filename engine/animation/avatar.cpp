/*
 * Maps humanoid bones to transform names, starting from the enumeration's own names, and collects
 * the bone entries of layer masks.
 */
#include "engine/animation/avatar.h"

namespace ironshift {

Avatar::Avatar() {
  const auto& names = EnumNamesOf(HumanBodyBones::Hips);
  for (std::size_t i = 0; i < names_.size(); ++i) names_[i] = names[i];
}

// One const instance, built on first use and shared by all callers.
std::shared_ptr<const Avatar> Avatar::Default() {
  static const std::shared_ptr<const Avatar> avatar = std::make_shared<const Avatar>();
  return avatar;
}

// An out-of-range bone is ignored.
Avatar& Avatar::SetBone(HumanBodyBones bone, std::string transformName) {
  const auto i = static_cast<std::size_t>(bone);
  if (i < names_.size()) names_[i] = std::move(transformName);
  return *this;
}

const std::string& Avatar::BoneName(HumanBodyBones bone) const {
  // Static, so the returned reference stays valid.
  static const std::string none;
  const auto i = static_cast<std::size_t>(bone);
  return i < names_.size() ? names_[i] : none;
}

AvatarMask& AvatarMask::Add(std::string bone, bool withChildren) {
  entries_.push_back({std::move(bone), withChildren});
  return *this;
}

}  // namespace ironshift
