function clip = make_clip(opts)
% MAKE_CLIP  A short colour clip of three objects moving over a background,
%   with its ground truth. OPTS fields (all optional):
%     frames, height, width  size of the clip (default 30 x 120 x 160)
%     textured   true: photographed or generated textures; false: flat colours
%     noise      spread of the per-pixel noise added to every frame
%     seed       fixes the generated textures and the noise
%     cache      folder for the photographs ('' never fetches any)
%   CLIP.video is height x width x 3 x frames, doubles in [0, 1];
%   CLIP.truth is height x width x frames: 1 for the background and 2, 3, 4
%   for the objects, front ones drawn over those behind.
if nargin < 1
  opts = struct();
end
opts = with_defaults(opts, struct('frames', 30, 'height', 120, 'width', 160, ...
                                  'textured', true, 'noise', 0.02, 'seed', 7, ...
                                  'cache', ''));
T = opts.frames;
H = opts.height;
W = opts.width;
s = min(H / 120, W / 160);

if opts.textured
  [textures, clip.source] = clip_textures(opts.cache, opts.seed);
else
  flat = [0.30 0.55 0.30; 0.90 0.62 0.25; 0.80 0.22 0.20; 0.30 0.40 0.85];
  textures = cell(1, 4);
  for k = 1:4
    textures{k} = reshape(flat(k, :), 1, 1, 3);
  end
  clip.source = 'flat colours';
end
clip.names = {'background', 'disc', 'box', 'ellipse'};

% Paths as (x, y) centres at the first and last frame, in units of W and H,
% plus a vertical sway; shapes as half-sizes in pixels of the 160 x 120 clip.
objects = struct( ...
  'shape', {'ellipse', 'box', 'disc'}, ...
  'texture', {4, 3, 2}, ...
  'label', {4, 3, 2}, ...
  'half', {[20 13] * s, [30 19] * s, [24 24] * s}, ...
  'from', {[0.42 0.86], [0.82 0.26], [0.20 0.60]}, ...
  'to', {[0.62 0.22], [0.36 0.42], [0.70 0.66]}, ...
  'sway', {0, 0.03, 0.07});

[x, y] = meshgrid(1:W, 1:H);
clip.video = zeros(H, W, 3, T);
clip.truth = ones(H, W, T);
for t = 1:T
  frame = sample(textures{1}, y, x, s);
  truth = ones(H, W);
  u = (t - 1) / max(T - 1, 1);
  for o = objects                        % back to front
    cx = round(W * (o.from(1) + u * (o.to(1) - o.from(1))));
    cy = round(H * (o.from(2) + u * (o.to(2) - o.from(2)) + o.sway * sin(2 * pi * u)));
    inside = shape_mask(o.shape, x - cx, y - cy, o.half);
    % The texture moves with the object.
    look = sample(textures{o.texture}, y - cy + round(o.half(2)), ...
                  x - cx + round(o.half(1)), texel_spacing(textures{o.texture}, o, s));
    frame(repmat(inside, [1 1 3])) = look(repmat(inside, [1 1 3]));
    truth(inside) = o.label;
  end
  if opts.noise > 0
    n = clip_noise([H W 3], opts.seed * 1000 + t);
    frame = frame + opts.noise * sqrt(12) * (n - 0.5);
  end
  clip.video(:, :, :, t) = min(1, max(0, frame));
  clip.truth(:, :, t) = truth;
end
end

function d = texel_spacing(texture, o, s)
% The photograph on the disc is stretched over it; other textures tile at the
% clip's scale.
d = s;
if strcmp(o.shape, 'disc') && size(texture, 1) > 1
  d = 2 * o.half(2) / size(texture, 1);
end
end

function inside = shape_mask(shape, dx, dy, half)
switch shape
  case 'disc'
    inside = dx .^ 2 + dy .^ 2 <= half(1) ^ 2;
  case 'ellipse'
    inside = (dx / half(1)) .^ 2 + (dy / half(2)) .^ 2 <= 1;
  case 'box'
    % A box with rounded corners.
    r = min(6, min(half) / 2);
    ex = max(abs(dx) - (half(1) - r), 0);
    ey = max(abs(dy) - (half(2) - r), 0);
    inside = abs(dx) <= half(1) & abs(dy) <= half(2) & ex .^ 2 + ey .^ 2 <= r ^ 2;
end
end

function out = sample(texture, y, x, scale)
% Nearest texel of a tiled TEXTURE at pixel (y, x), texels SCALE pixels apart.
[th, tw, c] = size(texture);
iy = mod(floor((y - 1) / scale), th) + 1;
ix = mod(floor((x - 1) / scale), tw) + 1;
idx = iy + (ix - 1) * th;
out = zeros([size(y) 3]);
plane = th * tw;
for k = 1:3
  out(:, :, k) = texture(idx + (min(k, c) - 1) * plane);
end
end

function opts = with_defaults(opts, defaults)
names = fieldnames(defaults);
for k = 1:numel(names)
  if ~isfield(opts, names{k}) || isempty(opts.(names{k}))
    opts.(names{k}) = defaults.(names{k});
  end
end
end
