// The content part of cloning a clip, for clip classes whose Clone must make their own type.
#pragma once

#include "graphics/clip.h"

// Makes `copy` a clone of `source` as OClip::Clone does: shares the root's content, takes its
// frame rate, clones every frame and starts on the root's current frame. Returns the root, or
// nullptr when `source` shares nothing a clip can use.
inline OClip* CloneClipContent(OClip* copy, OClip* source) {
    copy->ShareFrom(source);
    auto* root = dynamic_cast<OClip*>(copy->sharedRoot);
    if (!root) return nullptr;
    copy->framesPerSecond = root->framesPerSecond;
    for (OGraph* f : root->frames) {
        if (!OGraph::IsLive(f)) continue;
        if (OGraph* fc = f->Clone()) copy->AddFrame(fc);
    }
    copy->currentFrame = root->currentFrame;
    // AddFrame shows the first frame; the clone shows the frame it starts on instead.
    if (copy->ValidIndex(copy->currentFrame) && copy->currentFrame != 0) {
        copy->frames[0]->SetVisible(false);
        copy->frames[copy->currentFrame]->SetVisible(true);
    }
    return root;
}
