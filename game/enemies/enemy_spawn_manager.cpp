/*
 * Keeps a level stocked with soldiers up to maxEnemies and turns kills and rewards into score.
 * StartEnemySpawn begins the first filling; after that each robot's death reported to OnEnemyDeath
 * lowers currentenemies and schedules another. SpawnEnemy puts soldiers on unoccupied points
 * within a band of distances from the player. Each score gets a floating label, kept facing the
 * viewer by MovingScore, and reaches the level's total through AddScore. LevelManager and its
 * PlayerMain must exist before spawning runs.
 */
#include "game/enemies/enemy_spawn_manager.h"

#include <string>

#include "engine/core/random.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {

// Stores a snapshot: the distance does not follow the player until this is called again.
void NPCSpawner::CheckDistance() {
  GameObject& player = *LevelManager::Instance()->PlayerMain;
  distanceFromPlayer = Vector3::Distance(transform()->position(), player.transform()->position());
}

void NPCSpawner::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("NPCInstance", NPCInstance);
  d.Field("distanceFromPlayer", distanceFromPlayer);
  d.Operation("CheckDistance", &NPCSpawner::CheckDistance);
}

namespace {

// The camera the player is looking through: of the cameras drawing on the
// screen and showing this layer, the one drawn last (on top), such as the
// end of a level's camera going round the player.
Camera* ViewingCamera(int layer) {
  Camera* top = nullptr;
  for (Camera* cam : Camera::allCameras()) {
    // Skips cameras that draw into a texture and those whose mask lacks the layer's bit; layer 5,
    // for example, is tested with 32.
    if (cam->targetTexture || !(cam->cullingMask & (1 << layer))) continue;
    // On equal depth the camera later in the list wins. With no match the result is null and the
    // label keeps its rotation.
    if (!top || cam->depth >= top->depth) top = cam;
  }
  return top;
}

}  // namespace

void MovingScore::Update() {
  Camera* cam = ViewingCamera(gameObject()->layer);
  if (!cam) return;
  // Turned so that the camera looks along the label's forward axis, the side
  // from which a 3D text reads the right way round.
  const Vector3 here = transform()->position();
  const Vector3 away = here - cam->transform()->position();
  // A label exactly at the camera gives no direction to turn to, so it is left as it is.
  if (away.sqrMagnitude() > 0.0f) transform()->SetRotation(Quaternion::LookRotation(away));
}

void EnemySpawnManager::Awake() { instance = this; }

void EnemySpawnManager::Start() {
  enemyspawnpoints.clear();
  for (NPCSpawner* point : GetComponentsInChildren<NPCSpawner>()) enemyspawnpoints.emplace_back(point);
}

void EnemySpawnManager::OnDestroy() {
  // Clears the reference only if it is still this one, so a manager that has since registered
  // itself is kept.
  if (instance.get() == this) instance.Reset();
}

void EnemySpawnManager::StartEnemySpawn() { StartCoroutine(SpawnEnemy(1.0f)); }

Coroutine EnemySpawnManager::SpawnEnemy(float time) {
  co_await WaitForSeconds{time};
  for (const Ref<NPCSpawner>& point : enemyspawnpoints) point->CheckDistance();
  // Without templates there is nothing to draw from.
  if (enemies.empty()) co_return;
  // Fixed before the loop, which raises currentenemies itself: with a maximum of 5 and 2 alive, 3
  // passes. The 64-bit type holds the difference even when the count is far below zero.
  const int64_t passes = static_cast<int64_t>(maxEnemies) - currentenemies;
  for (int64_t pass = 0; pass < passes; ++pass) {
    NPCSpawner* free = nullptr;
    for (const Ref<NPCSpawner>& ref : enemyspawnpoints) {
      NPCSpawner* point = ref.get();
      if (!point || point->NPCInstance) continue;
      // Both bounds are exclusive. The first fitting point in list order is taken, so the choice
      // of place is not random, only that of the soldier.
      if (point->distanceFromPlayer > kMinSpawnDistance && point->distanceFromPlayer < kMaxSpawnDistance) {
        free = point;
        break;
      }
    }
    // Every later pass would search the same points and find none either.
    if (!free) break;
    GameObject* original = enemies[Random::Range(0, static_cast<int>(enemies.size()))].get();
    GameObject* soldier =
        Instantiate(original, free->transform()->position(), free->transform()->rotation());
    // Marks the point as taken; without this the next pass would pick the same one again.
    free->NPCInstance = soldier;
    currentenemies = Mathf::SaturatingAdd(currentenemies, 1);
  }
}

void EnemySpawnManager::OnEnemyDeath(bool isRobot, int32_t score, Vector3 pos) {
  GameObject* label = Instantiate(MovingScore.operator->(), pos, Quaternion::identity());
  StartCoroutine(AddScore(label, score));
  Destroy(label, 3.0f);
  if (isRobot) {
    currentenemies = Mathf::SaturatingAdd(currentenemies, -1);
    // Deaths at 0 s and 2 s with a maximum of 5 start two fillings. The one at 5 s makes up for
    // both if points are free, and the one at 7 s then has no passes left.
    if (currentenemies < maxEnemies) StartCoroutine(SpawnEnemy(5.0f));
  }
}

Coroutine EnemySpawnManager::AddScore(Ref<GameObject> label, int32_t score) {
  if (GameObject* go = label.get())
    if (TextMesh* text = go->GetComponentInChildren<TextMesh>(true)) text->text = "+" + std::to_string(score);
  // The text is set before this wait, so the label shows its number at once while the total
  // follows a second later.
  co_await WaitForSeconds{1.0f};
  LevelManager& level = *LevelManager::Instance();
  level.Score = Mathf::SaturatingAdd(level.Score, score);
  level.showCurrentScore();
  const int32_t mode = GameManager::Instance().mode;
  // Only modes 1 and 3 are won by score here, and passing the target counts too: 990 plus 50 wins
  // at 1000.
  if ((mode == 1 || mode == 3) && level.Score >= level.ScoreToWin) level.ShowCompleteEffect();
}

void EnemySpawnManager::RewardAtPlayer(int32_t score) {
  Vector3 pos = transform()->position();
  if (GameObject* player = LevelManager::Instance()->PlayerMain.get()) {
    Transform* t = player->transform();
    pos = t->position() + t->forward() * 3.0f + Vector3(0, 2, 0);
  }
  // Passing false leaves the enemy count alone and starts no spawn. For a player at the origin
  // facing +z the label appears at (0, 2, 3).
  OnEnemyDeath(false, score, pos);
}

void EnemySpawnManager::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("enemyspawnpoints", enemyspawnpoints);
  d.Field("maxEnemies", maxEnemies);
  d.Field("enemies", enemies);
  d.Field("currentenemies", currentenemies);
  d.Field("MovingScore", MovingScore);
  d.Field("instance", instance);
  d.Operation("StartEnemySpawn", &EnemySpawnManager::StartEnemySpawn);
  d.Operation("RewardAtPlayer", &EnemySpawnManager::RewardAtPlayer);
}

}  // namespace ironshift
