/*
 * Writes skinned and static models as text DirectX .x files with a .dsc table of animation ranges,
 * and computes the bone matrices used to draw models in a pose. Bone frames accumulate each bone's
 * local matrix down the tree in array order, which relies on parents preceding children;
 * WriteSkinnedX checks this before writing. The skinned writer emits an identity root frame, then
 * the mesh with one-bone skin weights, then the frame hierarchy, then one animation set sampled
 * from each animation's pose function on the shared timeline that Timeline lays out. WriteDsc
 * labels the same ranges. Positions, normals, matrices and rotation keys are turned into file
 * space by the half turn about y before writing; numbers are formatted by to_chars.
 */
#include "tools/content/Skinned.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace content {

namespace {

// Half a turn about y: x and z change sign.
const D3DXMATRIX& Flip()
{
    // Rows are given in order, so the diagonal is -1, 1, -1, 1 and there is no translation.
    static const D3DXMATRIX flip(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    return flip;
}

D3DXVECTOR3 FlipVector(const D3DXVECTOR3& v)
{
    return {-v.x, v.y, -v.z};
}

// Locale-free fixed notation.
std::string Num(float v)
{
    // Magnitudes below 5e-7 would print as "0.000000" or "-0.000000"; forcing them to 0 (which
    // also clears -0.0) keeps the sign off. Example: -3e-7 becomes "0.000000".
    if (std::fabs(v) < 5e-7f)
        v = 0.0f;
    char buffer[32];
    // to_chars ignores the locale, so the decimal separator is always '.', with six decimals.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Backslashes and double quotes get a backslash so the name fits inside a quoted .x
        // string.
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

void WriteMatrix(std::string& out, const D3DXMATRIX& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            out += Num(m.m[r][c]);
            // Sixteen values separated by commas; the last one closes the matrix with ";;".
            out += (r == 3 && c == 3) ? ";;" : ",";
        }
}

// The mesh in file space with its materials (and skin when `bones` is given).
void WriteMesh(std::string& out, const Mesh& source, const std::string& name, const std::vector<Bone>* bones,
               const std::vector<D3DXVECTOR3>* bindPositions)
{
    // The flip works on a copy, so the caller's mesh stays in game space.
    Mesh mesh = source;
    mesh.Transform(Flip());
    const std::size_t nv = mesh.vertices.size();
    const std::size_t nf = mesh.faces.size();
    // Throws for an empty mesh or for more than 65535 vertices.
    if (nv == 0 || nf == 0 || nv > 65535)
        throw std::runtime_error("mesh " + name + " has no faces or too many vertices");
    out += "Mesh " + name + " {\n " + std::to_string(nv) + ";\n";
    for (std::size_t i = 0; i < nv; ++i) {
        const auto& p = mesh.vertices[i].position;
        // Each list entry ends ";," and the last ends ";;", as the text .x format separates and
        // closes lists.
        out += " " + Num(p.x) + ";" + Num(p.y) + ";" + Num(p.z) + (i + 1 < nv ? ";,\n" : ";;\n");
    }
    out += " " + std::to_string(nf) + ";\n";
    // Shared by the face list and MeshNormals, since normals are per vertex and use the same
    // indices as the positions.
    auto faceLine = [&](std::size_t i) {
        const auto& f = mesh.faces[i];
        return " 3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]) +
               (i + 1 < nf ? ";,\n" : ";;\n");
    };
    for (std::size_t i = 0; i < nf; ++i)
        out += faceLine(i);

    out += " MeshNormals {\n " + std::to_string(nv) + ";\n";
    for (std::size_t i = 0; i < nv; ++i) {
        const auto& n = mesh.vertices[i].normal;
        out += " " + Num(n.x) + ";" + Num(n.y) + ";" + Num(n.z) + (i + 1 < nv ? ";,\n" : ";;\n");
    }
    out += " " + std::to_string(nf) + ";\n";
    for (std::size_t i = 0; i < nf; ++i)
        out += faceLine(i);
    out += " }\n";

    out += " MeshTextureCoords {\n " + std::to_string(nv) + ";\n";
    for (std::size_t i = 0; i < nv; ++i)
        out += " " + Num(mesh.vertices[i].u) + ";" + Num(mesh.vertices[i].v) + (i + 1 < nv ? ";,\n" : ";;\n");
    out += " }\n";

    // Material count and face count, then one material index per face; commas separate them and
    // ";" ends the list.
    out += " MeshMaterialList {\n " + std::to_string(mesh.materials.size()) + ";\n " + std::to_string(nf) + ";\n";
    for (std::size_t i = 0; i < nf; ++i)
        out += " " + std::to_string(mesh.faceMaterial[i]) + (i + 1 < nf ? ",\n" : ";\n");
    for (std::size_t m = 0; m < mesh.materials.size(); ++m) {
        const MeshMaterial& mat = mesh.materials[m];
        out += " Material {\n  " + Num(mat.diffuse.r) + ";" + Num(mat.diffuse.g) + ";" + Num(mat.diffuse.b) + ";" +
               Num(mat.diffuse.a) + ";;\n  " + Num(mat.power) + ";\n  " + Num(mat.specular.r) + ";" +
               Num(mat.specular.g) + ";" + Num(mat.specular.b) + ";;\n  " + Num(mat.emissive.r) + ";" +
               Num(mat.emissive.g) + ";" + Num(mat.emissive.b) + ";;\n";
        // TextureFilename is written only for materials that name a texture.
        if (!mat.texture.empty())
            out += "  TextureFilename {\n   \"" + Escaped(mat.texture) + "\";\n  }\n";
        out += " }\n";
    }
    out += " }\n";

    if (bones) {
        // Only the bones that carry vertices get weights.
        std::vector<std::vector<std::size_t>> byBone(bones->size());
        for (std::size_t i = 0; i < nv; ++i)
            byBone.at(static_cast<std::size_t>(mesh.vertices[i].bone)).push_back(i);
        const auto used = static_cast<std::size_t>(
            std::count_if(byBone.begin(), byBone.end(), [](const auto& list) { return !list.empty(); }));
        // The most distinct bones among any face's three vertices: bones 2, 2, 5 give 1 + 0 + 1 =
        // 2, and three different bones give 3.
        std::size_t perFace = 1;
        for (const auto& f : mesh.faces) {
            const int a = mesh.vertices[f[0]].bone, b = mesh.vertices[f[1]].bone, c = mesh.vertices[f[2]].bone;
            perFace = std::max<std::size_t>(perFace, 1 + (b != a) + (c != a && c != b));
        }
        // Header fields: at most one weight per vertex, the per-face maximum above, and the count
        // of bones that carry vertices.
        out += " XSkinMeshHeader {\n  1;\n  " + std::to_string(perFace) + ";\n  " + std::to_string(used) + ";\n }\n";
        for (std::size_t b = 0; b < bones->size(); ++b) {
            if (byBone[b].empty())
                continue;
            out += " SkinWeights {\n  \"" + (*bones)[b].name + "\";\n  " + std::to_string(byBone[b].size()) + ";\n";
            for (std::size_t k = 0; k < byBone[b].size(); ++k)
                out += "  " + std::to_string(byBone[b][k]) + (k + 1 < byBone[b].size() ? ",\n" : ";\n");
            for (std::size_t k = 0; k < byBone[b].size(); ++k)
                out += std::string("  1.000000") + (k + 1 < byBone[b].size() ? ",\n" : ";\n");
            // Model space to bone space in the bind pose.
            const D3DXVECTOR3 p = FlipVector((*bindPositions)[b]);
            D3DXMATRIX offset;
            D3DXMatrixTranslation(&offset, -p.x, -p.y, -p.z);
            out += "  ";
            WriteMatrix(out, offset);
            out += "\n }\n";
        }
    }
    out += "}\n";
}

void WriteFrames(std::string& out, const SkinnedModel& model, int bone, int depth)
{
    const std::string indent(static_cast<std::size_t>(depth), ' ');
    const Bone& b = model.bones[static_cast<std::size_t>(bone)];
    // The frame matrix holds only the flipped rest translation; rotations and offsets come from
    // the animation keys.
    const D3DXVECTOR3 rest = FlipVector(b.rest);
    D3DXMATRIX local;
    D3DXMatrixTranslation(&local, rest.x, rest.y, rest.z);
    out += indent + "Frame " + b.name + " {\n" + indent + " FrameTransformMatrix {\n" + indent + "  ";
    WriteMatrix(out, local);
    out += "\n" + indent + " }\n";
    // Children are found by scanning every bone for this parent and written nested inside it, one
    // more space of indent per level.
    for (std::size_t c = 0; c < model.bones.size(); ++c)
        if (model.bones[c].parent == bone)
            WriteFrames(out, model, static_cast<int>(c), depth + 1);
    out += indent + "}\n";
}

} // namespace

int SkinnedModel::AddBone(const std::string& name, int parent, const D3DXVECTOR3& rest)
{
    // Parent order is not checked here; WriteSkinnedX throws later when a parent does not come
    // before its child.
    bones.push_back({name, parent, rest});
    return static_cast<int>(bones.size()) - 1;
}

int SkinnedModel::FindBone(const std::string& name) const
{
    // Returns the lowest index when several bones share the name.
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name)
            return static_cast<int>(i);
    return -1;
}

D3DXMATRIX BoneLocal(const Bone& bone, const BonePose& pose)
{
    D3DXMATRIX s, r, t, out;
    D3DXMatrixScaling(&s, pose.scale.x, pose.scale.y, pose.scale.z);
    D3DXMatrixRotationYawPitchRoll(&r, pose.yaw, pose.pitch, pose.roll);
    const D3DXVECTOR3 p = bone.rest + pose.offset;
    D3DXMatrixTranslation(&t, p.x, p.y, p.z);
    D3DXMatrixMultiply(&out, &s, &r);
    D3DXMatrixMultiply(&out, &out, &t);
    return out;
}

D3DXMATRIX ToFileSpace(const D3DXMATRIX& m)
{
    D3DXMATRIX out;
    // Conjugates m by the half turn. The half turn is its own inverse, so applying this twice
    // returns m.
    D3DXMatrixMultiply(&out, &Flip(), &m);
    D3DXMatrixMultiply(&out, &out, &Flip());
    return out;
}

std::vector<D3DXMATRIX> SkinnedModel::BoneFrames(const Pose& pose) const
{
    std::vector<D3DXMATRIX> frames(bones.size());
    // Parents come before their children.
    for (std::size_t i = 0; i < bones.size(); ++i) {
        // A pose shorter than the bone list leaves the remaining bones at a default BonePose.
        const D3DXMATRIX local = BoneLocal(bones[i], i < pose.size() ? pose[i] : BonePose{});
        if (bones[i].parent < 0)
            frames[i] = local;
        else
            D3DXMatrixMultiply(&frames[i], &local, &frames[static_cast<std::size_t>(bones[i].parent)]);
    }
    return frames;
}

std::vector<D3DXMATRIX> SkinnedModel::SkinMatrices(const Pose& pose) const
{
    // Each result is the inverse bind frame times the posed frame, so at the rest pose every
    // matrix is the identity.
    const std::vector<D3DXMATRIX> frames = BoneFrames(pose);
    const std::vector<D3DXMATRIX> bind = BoneFrames(RestPose());
    std::vector<D3DXMATRIX> out(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, &bind[i]);
        D3DXMatrixMultiply(&out[i], &inverse, &frames[i]);
    }
    return out;
}

Pose SkinnedModel::PoseAt(int index, float tick) const
{
    // Phase is tick/ticks clamped to 0..1, with ticks of 0 or less treated as 1; for 30 ticks,
    // tick 15 gives phase 0.5. Without a pose function the rest pose comes back. at() throws for a
    // bad index.
    Pose pose = RestPose();
    const Animation& a = animations.at(static_cast<std::size_t>(index));
    if (a.pose)
        a.pose(std::clamp(tick / static_cast<float>(std::max(a.ticks, 1)), 0.0f, 1.0f), pose);
    return pose;
}

std::vector<TimelineRange> Timeline(const SkinnedModel& model)
{
    std::vector<TimelineRange> out;
    int at = 0;
    for (const Animation& a : model.animations) {
        // The end is inclusive and the next animation starts 10 ticks later: lengths 30 and 20
        // give ranges 0..30 and 40..60.
        out.push_back({at, at + a.ticks, a.loop});
        at += a.ticks + 10;
    }
    return out;
}

std::string WriteSkinnedX(const SkinnedModel& model)
{
    // A parent equal to or after its own index is rejected; roots with -1 pass.
    for (std::size_t i = 0; i < model.bones.size(); ++i)
        if (model.bones[i].parent >= static_cast<int>(i))
            throw std::runtime_error("bones must follow their parents");
    std::string out = "xof 0303txt 0032\n";
    // Bind positions of the bones (rest poses are translations).
    std::vector<D3DXVECTOR3> bind(model.bones.size());
    // Bind positions in game space sum the rest translations up the chain; reading the parent's
    // entry works only because parents come first.
    for (std::size_t i = 0; i < model.bones.size(); ++i)
        bind[i] =
            model.bones[i].rest +
            (model.bones[i].parent >= 0 ? bind[static_cast<std::size_t>(model.bones[i].parent)] : D3DXVECTOR3(0, 0, 0));

    out += "Frame Model {\n FrameTransformMatrix {\n  ";
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    WriteMatrix(out, identity);
    out += "\n }\n";
    // The skinned mesh is named "Skin"; root bones' frames follow it at depth 1, all inside the
    // "Model" frame.
    WriteMesh(out, model.mesh, "Skin", &model.bones, &bind);
    for (std::size_t i = 0; i < model.bones.size(); ++i)
        if (model.bones[i].parent < 0)
            WriteFrames(out, model, static_cast<int>(i), 1);
    out += "}\n";

    // One key timeline: every bone keyed every 2 ticks and at each end.
    const std::vector<TimelineRange> ranges = Timeline(model);
    struct Key {
        int time;
        BonePose pose;
    };
    std::vector<std::vector<Key>> keys(model.bones.size());
    for (std::size_t a = 0; a < model.animations.size(); ++a) {
        const TimelineRange& range = ranges[a];
        // Keys fall every 2 ticks from the start, with the step clamped so the end is always
        // keyed, and the loop stops after the end key. Range 0..5 gives keys at 0, 2, 4, 5; a
        // zero-length range gives one key.
        for (int t = range.start;; t = std::min(t + 2, range.end)) {
            const Pose pose = model.PoseAt(static_cast<int>(a), static_cast<float>(t - range.start));
            for (std::size_t b = 0; b < model.bones.size(); ++b)
                keys[b].push_back({t, pose[b]});
            if (t == range.end)
                break;
        }
    }
    out += "AnimationSet Moves {\n";
    for (std::size_t b = 0; b < model.bones.size(); ++b) {
        out += " Animation {\n  { " + model.bones[b].name + " }\n";
        // Rotation keys: the file's quaternion is stored as the loader reads
        // it (w, x, y, z), the conjugate of the rotation meant.
        out += "  AnimationKey {\n   0;\n   " + std::to_string(keys[b].size()) + ";\n";
        D3DXQUATERNION previous(0, 0, 0, 1);
        for (std::size_t k = 0; k < keys[b].size(); ++k) {
            const BonePose& p = keys[b][k].pose;
            D3DXQUATERNION q;
            // The half turn about y reverses the x and z axes, so rotations about them (pitch and
            // roll) change sign while yaw keeps its sign.
            D3DXQuaternionRotationYawPitchRoll(&q, p.yaw, -p.pitch, -p.roll);
            // q and -q are the same rotation; keeping neighbours in the same hemisphere makes
            // interpolation between keys take the short way.
            if (D3DXQuaternionDot(&q, &previous) < 0.0f)
                q = -q;
            previous = q;
            out += "   " + std::to_string(keys[b][k].time) + ";4;" + Num(q.w) + "," + Num(-q.x) + "," + Num(-q.y) +
                   "," + Num(-q.z) + (k + 1 < keys[b].size() ? ";;,\n" : ";;;\n");
        }
        out += "  }\n";
        out += "  AnimationKey {\n   1;\n   " + std::to_string(keys[b].size()) + ";\n";
        for (std::size_t k = 0; k < keys[b].size(); ++k) {
            // Scale keys are written unflipped, because the half turn leaves an axis-aligned scale
            // unchanged.
            const D3DXVECTOR3& s = keys[b][k].pose.scale;
            out += "   " + std::to_string(keys[b][k].time) + ";3;" + Num(s.x) + "," + Num(s.y) + "," + Num(s.z) +
                   (k + 1 < keys[b].size() ? ";;,\n" : ";;;\n");
        }
        out += "  }\n";
        out += "  AnimationKey {\n   2;\n   " + std::to_string(keys[b].size()) + ";\n";
        for (std::size_t k = 0; k < keys[b].size(); ++k) {
            // Position keys are the rest translation plus the pose offset, flipped into file
            // space.
            const D3DXVECTOR3 p = FlipVector(model.bones[b].rest + keys[b][k].pose.offset);
            out += "   " + std::to_string(keys[b][k].time) + ";3;" + Num(p.x) + "," + Num(p.y) + "," + Num(p.z) +
                   (k + 1 < keys[b].size() ? ";;,\n" : ";;;\n");
        }
        out += "  }\n }\n";
    }
    out += "}\n";
    return out;
}

std::string WriteDsc(const SkinnedModel& model)
{
    const std::vector<TimelineRange> ranges = Timeline(model);
    std::string out = std::to_string(model.animations.size()) + "\n";
    for (std::size_t a = 0; a < model.animations.size(); ++a) {
        const std::string& label = model.animations[a].name;
        // Labels must be 1 to 15 characters with no blank, tab or line break; otherwise this
        // throws.
        if (label.empty() || label.size() > 15 || label.find_first_of(" \t\r\n") != std::string::npos)
            throw std::runtime_error("animation label '" + label + "' does not fit the table");
        // One line per animation in the form "label start,end,loop", after a first line holding
        // the count.
        out += label + " " + std::to_string(ranges[a].start) + "," + std::to_string(ranges[a].end) + "," +
               (ranges[a].loop ? "1" : "0") + "\n";
    }
    return out;
}

std::string WriteStaticX(const Mesh& mesh)
{
    std::string out = "xof 0303txt 0032\n";
    // No bones are passed, so this writes only the flipped mesh named "Model", with no frames,
    // skin or animations.
    WriteMesh(out, mesh, "Model", nullptr, nullptr);
    return out;
}

} // namespace content
