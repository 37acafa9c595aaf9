/*
 * Runs the camera shots as an endless chain in which each step starts the next. OnEnable places
 * the camera and starts a flight; the flight's completion shows the fader and starts NextCamera,
 * which waits, jumps to the next start and fades out before the next flight. All steps share
 * index, the current shot. The tweens carry this component as their target so that OnDisable can
 * break the chain.
 */
#include "game/frontend/cutscenes/cutscene_tweener.h"

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/frontend/tweening/tween_manager.h"

namespace ironshift {

void TransitionTween::Describe(Describer& d) {
  d.Field("startingTransform", startingTransform);
  d.Field("endingTransform", endingTransform);
  d.Field("tweenDuration", tweenDuration);
}

void CutsceneTweener::OnEnable() {
  index = 0;
  if (CameraTransform.empty()) {
    Log::Error("CutsceneTweener: no shots to fly");
    return;
  }
  PlaceAtStart();
  ChangeCamera();
}

void CutsceneTweener::OnDisable() {
  // Both halves have to stop: a live tween would start the coroutine from its callback, and a live
  // coroutine would start a new tween.
  Tweens::Kill(this);
  StopAllCoroutines();
}

void CutsceneTweener::PlaceAtStart() {
  const Transform* start = CameraTransform[static_cast<std::size_t>(index)].startingTransform.get();
  Require(start, "CutsceneTweener: a shot has no start");
  cameraObject->SetPositionAndRotation(start->position(), start->rotation());
}

void CutsceneTweener::ChangeCamera() {
  const TransitionTween& shot = CameraTransform[static_cast<std::size_t>(index)];
  const Transform* end = Require(shot.endingTransform.get(), "CutsceneTweener: a shot has no end");
  Transform* camera = cameraObject.get();
  Ref<CutsceneTweener> self(this);
  Tweens::NewSequence()
      .Join(Tweens::Move(camera, end->position(), shot.tweenDuration))
      .Join(Tweens::Rotate(camera, end->eulerAngles(), shot.tweenDuration))
      .SetTarget(this)
      .OnComplete([self] {
        // The component may be gone by the time the tween completes, so the callback holds a Ref
        // and checks it.
        if (!self) return;
        self->fader->gameObject()->SetActive(true);
        self->StartCoroutine(self->NextCamera());
      })
      .Play();
}

Coroutine CutsceneTweener::NextCamera() {
  // Three shots give 0, 1, 2, 0. OnEnable starts no flight for an empty list, so the divisor is
  // not zero here.
  index = (index + 1) % static_cast<int32_t>(CameraTransform.size());
  co_await WaitForSecondsRealtime{kHoldBetweenShots};
  PlaceAtStart();
  Ref<CutsceneTweener> self(this);
  Tweens::Fade(fader.get(), 0.0f, faderTweenManager->duration)
      .SetTarget(this)
      .OnComplete([self] {
        if (!self) return;
        self->fader->gameObject()->SetActive(false);
        self->ChangeCamera();
      })
      .Play();
}

void CutsceneTweener::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("cameraObject", cameraObject);
  d.Field("CameraTransform", CameraTransform);
  d.Field("fader", fader);
  d.Field("faderTweenManager", faderTweenManager);
  d.Field("index", index);
}

}  // namespace ironshift
