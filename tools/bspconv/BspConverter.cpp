/*
 * Opens a map when the converter is built, drops the file's bytes when it goes, finds the submodel
 * whose box holds a game-space point, and turns shader name fields into texture file names.
 */
#include "tools/bspconv/BspConverter.h"

#include <cstring>

#include "world/BrushEntity.h"

CBspConverter::CBspConverter(const char* mapName)
{
    m_fileOk = OpenBsp(mapName);
}

CBspConverter::~CBspConverter()
{
    Close();
}

void CBspConverter::Close()
{
    // Swapping with an empty vector gives the buffer's memory back; clear() alone would keep the
    // capacity.
    std::vector<std::uint8_t>().swap(m_fileData);
}

int CBspConverter::FindModelAt(const D3DXVECTOR3& p) const
{
    // Starts at 1 so the world model, which would hold nearly any point, is never returned.
    for (std::size_t i = 1; i < m_models.size(); ++i) {
        const BspModel& m = m_models[i];
        // Map (x, y, z) is game (x, z, y).
        if (p.x >= m.mins[0] && p.x <= m.maxs[0] && p.y >= m.mins[2] && p.y <= m.maxs[2] && p.z >= m.mins[1] &&
            p.z <= m.maxs[1])
            return static_cast<int>(i);
    }
    return 0;
}

std::string CBspConverter::ShaderTextureName(const char* field)
{
    std::string name(field, strnlen(field, kBspShaderNameSize));
    for (char& c : name)
        if (c == '/')
            c = '\\';
    // The first nine characters are the "textures\" folder.
    constexpr std::size_t kFolderStart = 9;
    // Example: "textures/base/wall" becomes "textures\base\wall" with folder "base", so
    // "textures\base\wall.dds"; a name with no '\' after the folder comes back unchanged, without
    // ".dds".
    if (name.size() <= kFolderStart)
        return name;
    const std::size_t end = name.find('\\', kFolderStart);
    if (end == std::string::npos)
        return name;
    const std::string folder = name.substr(kFolderStart, end - kFolderStart);
    if (folder == "common")
        return name.substr(end + 1);
    if (folder == "sky")
        return "notex";
    return name + ".dds";
}
