/*
 * Makes one-colour materials and primitive-shaped objects for the 3D scenes.
 */
#include "content/frontend/props.h"

#include "engine/render/renderer.h"

namespace ironshift {

std::shared_ptr<Material> PlainMaterial(const std::string& name, Color color, const std::string& shader) {
  auto m = Material::Create(name, shader);
  m->color = color;
  return m;
}

GameObject* Prop(const std::string& name, Transform* parent, PrimitiveType shape, Vector3 at, Vector3 size,
                 const std::shared_ptr<Material>& material, Vector3 euler) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetLocalPositionAndRotation(at, Quaternion::Euler(euler));
  go->transform()->SetLocalScale(size);
  go->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePrimitive(shape);
  // The material is shared by whatever is built with it, so recolouring it later changes those
  // props together; pass a separate one for a part that must change alone.
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  return go;
}

}  // namespace ironshift
