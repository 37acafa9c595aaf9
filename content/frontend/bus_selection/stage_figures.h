#pragma once

namespace ironshift {

class GameObject;
class Transform;

// The mech robot's figure under parent, standing, its hull wearing the mech
// skin material (the robot selection's stage in the mech track). About 3.4
// units tall at scale 1, its feet on the parent's origin.
GameObject* BuildMechFigure(Transform* parent);

}  // namespace ironshift
