// Terrain: the map texture with its saturation raised, so that tiles read well under the lights.
VARYING vec2 texcoord;

void MAIN()
{
    vec3 rgb = texture(earthTexture, texcoord).rgb;
    float intensity = dot(rgb, vec3(0.2125, 0.7154, 0.0721));
    FRAGCOLOR = vec4(vec3(intensity) + 1.5 * (rgb - vec3(intensity)), 1.0);
}
