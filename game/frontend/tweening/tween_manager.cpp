/*
 * Gives objects their entrance: each enable sets the element to its start values, then hands the
 * way to the end values to the tween engine, so nothing here runs per frame. In the UI version
 * slide, scale and fade are separate blocks with their own switches and delays, sharing one
 * duration. The shake hangs on the completion of the scale tween, so it needs isScale as well as
 * isShake. The 3D version does the same for local position and scale, without delays, loops or
 * callbacks.
 */
#include "game/frontend/tweening/tween_manager.h"

#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "game/audio/sound_manager.h"

namespace ironshift {

void TweenManager::OnEnable() {
  rect = Require(ComponentCast<RectTransform>(transform()), "TweenManager needs a UI element");
  // An element shown again starts over; its fades run on its graphics and go on.
  Tweens::Kill(rect.get());

  if (isPosition) {
    const Vector2 current = rect->anchoredPosition();
    // An axis that is switched off takes its current value as both start and end, so it stays put:
    // with isX off and x at 40, the slide runs from 40 to 40 in x while y moves.
    const Vector2 start(isX ? startX : current.x, isY ? startY : current.y);
    rect->SetAnchoredPosition(start);
    const Vector2 end(isX ? endX : start.x, isY ? endY : start.y);
    Ref<TweenManager> self(this);
    Tweens::AnchorPos(rect.get(), end, duration, false)
        .SetEase(ease)
        .SetUpdate(true)
        .SetLoops(isLoopable ? -1 : 1)
        .OnComplete([self] {
          // The tween may finish after this component is gone, so the callback holds a Ref and
          // tests it before reading isSound.
          if (!self || !self->isSound) return;
          if (SoundManager_Script* sounds = SoundManager_Script::_instance.get()) sounds->buttonClickSound();
        })
        .SetDelay(positionDelay)
        .Play();
  }

  if (isScale) {
    // Set at once rather than by the tween, so the element already stands at startScale while
    // delayDuration runs.
    rect->SetLocalScale(Vector3(startScale, startScale, startScale));
    Ref<TweenManager> self(this);
    Tweens::Scale(rect.get(), endScale, duration)
        .SetUpdate(true)
        .OnComplete([self] {
          if (self) self->Shake();
        })
        .SetDelay(delayDuration)
        .SetLoops(isScaleLoop ? -1 : 1)
        .Play();
  }

  if (isFade) {
    // Changes only the alpha and writes the whole colour back, so the tint of each graphic is
    // kept.
    auto startAlpha = [this](Graphic* g) {
      Color c = g->color;
      c.a = startFadeVal;
      g->color = c;
    };
    if (Image* own = GetComponent<Image>()) {
      startAlpha(own);
      Tweens::Fade(own, endFadeVal, duration).SetUpdate(true).SetDelay(fadeDelay).Play();
    }
    // The loop setting is applied in the image pass alone; the texts fade once and stay at
    // endFadeVal.
    if (isChild) {
      for (Image* image : GetComponentsInChildren<Image>()) {
        startAlpha(image);
        Tweens::Fade(image, endFadeVal, duration)
            .SetEase(ease)
            .SetUpdate(true)
            .SetLoops(isLoop ? -1 : 1, fadeLoopType)
            .SetDelay(fadeDelay)
            .Play();
      }
      for (Text* text : GetComponentsInChildren<Text>()) {
        startAlpha(text);
        Tweens::Fade(text, endFadeVal, duration).SetEase(ease).SetUpdate(true).SetDelay(fadeDelay).Play();
      }
    }
  }
}

void TweenManager::Shake() {
  // The switch is tested here, so the scale callback can call this without knowing the settings.
  if (!isShake) return;
  // In scaled time: a panel popped over a paused game shakes once time runs.
  Tweens::ShakeAnchorPos(rect.get(), shakeDuration, strength, 10, 90.0f, false, false).Play();
}

void TweenManager::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("isScale", isScale);
  d.Field("isScaleLoop", isScaleLoop);
  d.Field("startScale", startScale);
  d.Field("endScale", endScale);
  d.Field("delayDuration", delayDuration);
  d.Field("isPosition", isPosition);
  d.Field("isLoopable", isLoopable);
  d.Field("isSound", isSound);
  d.Field("isX", isX);
  d.Field("positionDelay", positionDelay);
  d.Field("startX", startX);
  d.Field("endX", endX);
  d.Field("isY", isY);
  d.Field("startY", startY);
  d.Field("endY", endY);
  d.Field("isShake", isShake);
  d.Field("strength", strength);
  d.Field("shakeDuration", shakeDuration);
  d.Field("isFade", isFade);
  d.Field("isChild", isChild);
  d.Field("isLoop", isLoop);
  d.Field("fadeDelay", fadeDelay);
  d.Field("fadeLoopType", fadeLoopType);
  d.Field("startFadeVal", startFadeVal);
  d.Field("endFadeVal", endFadeVal);
  d.Field("duration", duration);
  d.Field("ease", ease);
  d.Field("rect", rect);
}

void TweenManager3D::OnEnable() {
  rect = transform();
  if (isPosition) {
    const Vector3 current = rect->localPosition();
    // Same rule as in the UI version, with z added: a switched-off axis starts and ends where it
    // stands.
    const Vector3 start(isX ? startX : current.x, isY ? startY : current.y, isZ ? startZ : current.z);
    rect->SetLocalPosition(start);
    const Vector3 end(isX ? endX : start.x, isY ? endY : start.y, isZ ? endZ : start.z);
    Tweens::LocalMove(rect.get(), end, duration, false).SetEase(ease).Play();
  }
  if (isScale) {
    // The target is fixed at 1 here, so startScale 2 shrinks the object to its normal size; ease
    // shapes the move but not this.
    rect->SetLocalScale(Vector3(startScale, startScale, startScale));
    Tweens::Scale(rect.get(), 1.0f, duration).Play();
  }
}

void TweenManager3D::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("isScale", isScale);
  d.Field("startScale", startScale);
  d.Field("isPosition", isPosition);
  d.Field("isX", isX);
  d.Field("startX", startX);
  d.Field("endX", endX);
  d.Field("isY", isY);
  d.Field("startY", startY);
  d.Field("endY", endY);
  d.Field("isZ", isZ);
  d.Field("startZ", startZ);
  d.Field("endZ", endZ);
  d.Field("duration", duration);
  d.Field("ease", ease);
  d.Field("rect", rect);
}

}  // namespace ironshift
