/*
 * Turns a painter's recorded 2D commands into one Dear ImGui draw list and draws it through
 * ImGui's OpenGL3 backend, without running an ImGui frame or window. Render first ties the backend
 * to the live GL context, then lets it prepare the font texture, has BuildDrawList fill the list,
 * and submits the result. BuildDrawList also works with no backend set up, which still gives a
 * draw call count. ImGui's current context is global state, so Render and the clean-up put back
 * what was current before.
 */
#include "engine/gui/GuiGlRenderer.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/gui/GuiFont.h"
#include "engine/render/GlResources.h"
#include "engine/render/Texture.h"

namespace engine {

struct GuiGlRenderer::Impl {
  // Must stay declared before list, whose constructor takes its address.
  ImDrawListSharedData shared;
  ImDrawList list{&shared};
  ImGuiContext* context = nullptr;
  uint64_t backendGeneration = 0;  // the GL context the backend was set up in
  bool backendFailed = false;

  ~Impl() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* mine = context;
    DropContext();
    // If our own context was the current one it has just been destroyed, so restoring it would
    // leave ImGui with a dangling pointer.
    ImGui::SetCurrentContext(previous == mine ? nullptr : previous);
  }

  // Frees the backend's GL objects only while their GL context is still the live one; when it
  // is gone, so are they, and the backend's small record is let go without touching GL.
  void DropContext() {
    if (!context) return;
    ImGui::SetCurrentContext(context);
    if (backendGeneration != 0 && backendGeneration == gl::ContextGeneration()) {
      ImGui_ImplOpenGL3_Shutdown();
    } else {
      // ImGui expects no renderer data left on a context being destroyed, so the fields are
      // cleared by hand where the backend's shutdown cannot run.
      ImGui::GetIO().BackendRendererUserData = nullptr;
      ImGui::GetIO().BackendRendererName = nullptr;
    }
    ImGui::DestroyContext(context);
    context = nullptr;
    backendGeneration = 0;
  }

  // Sets up the backend in the live GL context; a context that went away takes a new ImGui
  // context with it (its GL names died with the old GL context and must not be freed).
  bool EnsureBackend() {
    const uint64_t generation = gl::ContextGeneration();
    // This test must come first: before any set-up backendGeneration is 0 too, and the next
    // comparison would report a ready backend.
    if (generation == 0) return false;
    if (backendGeneration == generation) return true;
    DropContext();
    // A context given an atlas does not own it, so destroying this context leaves the shared font
    // intact.
    context = ImGui::CreateContext(GuiFont::Shared().atlas());
    ImGui::SetCurrentContext(context);
    // Null names keep ImGui from writing its settings and log files.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
#if defined(__ANDROID__)
    const char* glsl = "#version 300 es";
#else
    const char* glsl = "#version 330 core";
#endif
    if (!ImGui_ImplOpenGL3_Init(glsl)) {
      // Reported once per renderer, though each later call tries again because backendGeneration
      // is still 0.
      if (!backendFailed) std::fprintf(stderr, "gui: the OpenGL3 backend did not start\n");
      backendFailed = true;
      return false;
    }
    backendGeneration = generation;
    return true;
  }
};

GuiGlRenderer::GuiGlRenderer() : impl_(std::make_unique<Impl>()) {}
GuiGlRenderer::~GuiGlRenderer() = default;

namespace {

ImU32 ToImColor(Color c) {
  // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.2 is clamped to 255.
  auto byte = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

}  // namespace

int GuiGlRenderer::BuildDrawList(const Painter2D& painter, int width, int height) {
  const GuiFont& font = GuiFont::Shared();
  ImFontAtlas* atlas = font.atlas();
  Impl& impl = *impl_;
  // ImGui normally fills this shared data when a frame starts; here it is done by hand, before the
  // list's reset copies InitialFlags.
  impl.shared.Font = font.font();
  impl.shared.FontSize = font.baseSize();
  impl.shared.TexUvWhitePixel = atlas->TexUvWhitePixel;
  impl.shared.TexUvLines = atlas->TexUvLines;
  impl.shared.CurveTessellationTol = 1.25f;
  impl.shared.ClipRectFullscreen = ImVec4(0, 0, float(width), float(height));
  impl.shared.InitialFlags = ImDrawListFlags_AntiAliasedFill;
  if (impl.context && (impl.context->IO.BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset))
    impl.shared.InitialFlags |= ImDrawListFlags_AllowVtxOffset;

  ImDrawList& list = impl.list;
  list._ResetForNewFrame();
  list.PushTextureID(atlas->TexID);
  const Rect screen{0, 0, float(width), float(height)};
  Rect clip = screen;
  list.PushClipRect(ImVec2(0, 0), ImVec2(float(width), float(height)));

  for (const PaintCommand& command : painter.commands()) {
    Rect wanted = command.clip.Intersect(screen);
    if (wanted.empty()) continue;
    // Only a changed clip replaces the pushed one, so neighbours with equal clips can share a draw
    // call. On an 800-wide screen, a clip from x 700 with width 200 becomes 100 wide.
    if (!(wanted == clip)) {
      list.PopClipRect();
      list.PushClipRect(ImVec2(wanted.x, wanted.y), ImVec2(wanted.xMax(), wanted.yMax()));
      clip = wanted;
    }
    const ImVec2 min(command.rect.x, command.rect.y), max(command.rect.xMax(), command.rect.yMax());
    switch (command.kind) {
      case PaintCommand::Kind::Fill:
        if (command.color.a > 0) list.AddRectFilled(min, max, ToImColor(command.color));
        break;
      case PaintCommand::Kind::Image: {
        const unsigned int name = command.texture ? gl::TextureName(*command.texture) : 0;
        // Without a backend the image is still added under name 0, so it counts towards the draw
        // calls.
        if (name == 0 && impl.backendGeneration != 0) break;  // no picture to show
        const Rect& uv = command.uv;
        list.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name)), min, max, ImVec2(uv.x, uv.y),
                      ImVec2(uv.xMax(), uv.yMax()), ToImColor(command.color));
        break;
      }
      case PaintCommand::Kind::Text: {
        const ImVec4 clipRect(wanted.x, wanted.y, wanted.xMax(), wanted.yMax());
        for (const TextSpan& span : command.spans) {
          const ImU32 color = ToImColor(span.color);
          const char* begin = span.text.data();
          const char* end = begin + span.text.size();
          const ImVec2 at(span.position.x, span.position.y);
          ImFont* face = font.FontFor(span.text, span.size);
          list.AddText(face, span.size, at, color, begin, end, 0, &clipRect);
          // Bold is the same text drawn again one pixel to the right.
          if (span.bold) list.AddText(face, span.size, ImVec2(at.x + 1, at.y), color, begin, end, 0, &clipRect);
        }
        break;
      }
    }
  }
  list.PopClipRect();
  list.PopTextureID();
  list._PopUnusedDrawCmd();

  int calls = 0;
  // Commands without indices draw nothing and are not counted.
  for (const ImDrawCmd& cmd : list.CmdBuffer)
    if (cmd.ElemCount > 0 && cmd.UserCallback == nullptr) ++calls;
  drawCalls_ = calls;
  return calls;
}

bool GuiGlRenderer::Render(const Painter2D& painter, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  bool ready = impl_->EnsureBackend();
  if (!ready) {
    ImGui::SetCurrentContext(previous);
    drawCalls_ = 0;
    return false;
  }
  ImGui::SetCurrentContext(impl_->context);
  ImGui_ImplOpenGL3_NewFrame();  // makes the font texture on first use
  // Must follow the backend's NewFrame, since it reads the atlas's texture id.
  BuildDrawList(painter, width, height);

  ImDrawList* lists[] = {&impl_->list};
  ImDrawData data;
  data.Valid = true;
  data.CmdListsCount = 1;
  data.CmdLists = lists;
  data.TotalVtxCount = impl_->list.VtxBuffer.Size;
  data.TotalIdxCount = impl_->list.IdxBuffer.Size;
  data.DisplayPos = ImVec2(0, 0);
  data.DisplaySize = ImVec2(float(width), float(height));
  data.FramebufferScale = ImVec2(1, 1);
  // An empty list skips the draw, yet Render still answers true.
  if (data.TotalVtxCount > 0) ImGui_ImplOpenGL3_RenderDrawData(&data);
  ImGui::SetCurrentContext(previous);
  return true;
}

}  // namespace engine
