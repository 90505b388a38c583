function img = render_montage(video, columns, frames, max_width, numbers)
% RENDER_MONTAGE  A picture of a segmented clip: one row per frame in
%   FRAMES, one column per element of COLUMNS, a struct array with fields
%     title  text above the column
%     ids    [] for the frames themselves, or height x width x frames region
%            ids: each region in a flat colour of its own, the same in every
%            frame (so a region is followed through time by its colour),
%            with its boundaries in black
%   VIDEO is height x width x 3 x frames, RGB doubles in [0, 1].
%   Frames are shrunk by a whole factor until the picture is at most
%   MAX_WIDTH pixels wide (default 1800: a screen), and the lettering grows
%   with the frames, so that both stay readable on a screen.
%   NUMBERS(t) is the number to write beside frame t of VIDEO (default t).
if nargin < 4 || isempty(max_width)
  max_width = 1800;
end
if nargin < 5
  numbers = 1:size(video, 4);
end
[H0, W0, ~, ~] = size(video);
gap = 3;
rows = numel(frames);
cols = numel(columns);
step = max(1, ceil(cols * (W0 + gap) / max_width));
H = ceil(H0 / step);
W = ceil(W0 / step);
% Lettering about a twelfth of a tile high, but titles fit their tile.
longest = max(cellfun(@numel, {columns.title}));
scale = max(2, min(round(H / 60), floor((W - 2) / (4 * max(longest, 1)))));
left = 5 * 4 * scale;           % room for "T" and a frame number
top = 5 * scale + 8;
back = [0.12 0.12 0.12];
img = zeros(top + rows * (H + gap), left + cols * (W + gap), 3);
for c = 1:3
  img(:, :, c) = back(c);
end
for j = 1:cols
  x0 = left + (j - 1) * (W + gap);
  img = draw_text(img, columns(j).title, 4, x0 + 1, scale, [1 1 1]);
  for i = 1:rows
    t = frames(i);
    y0 = top + (i - 1) * (H + gap);
    if isempty(columns(j).ids)
      tile = shrink(video(:, :, :, t), step);
    else
      tile = paint(columns(j).ids(1:step:end, 1:step:end, t));
    end
    img(y0 + (1:H), x0 + (1:W), :) = tile;
    if j == 1
      img = draw_text(img, sprintf('T%d', numbers(t)), y0 + 2, 2, scale, [1 1 1]);
    end
  end
end
img = min(1, max(0, img));
end

function out = shrink(frame, step)
% Means of step x step blocks; the last blocks may be cut short.
if step == 1
  out = frame;
  return;
end
[h, w, ~] = size(frame);
hs = ceil(h / step);
ws = ceil(w / step);
out = zeros(hs, ws, 3);
count = zeros(hs, ws);
for dy = 0:step - 1
  for dx = 0:step - 1
    ys = 1 + dy:step:h;
    xs = 1 + dx:step:w;
    out(1:numel(ys), 1:numel(xs), :) = out(1:numel(ys), 1:numel(xs), :) + frame(ys, xs, :);
    count(1:numel(ys), 1:numel(xs)) = count(1:numel(ys), 1:numel(xs)) + 1;
  end
end
out = bsxfun(@rdivide, out, count);
end

function tile = paint(ids)
[H, W] = size(ids);
colours = region_colours(ids(:));
edge = false(H, W);
edge(:, 1:end - 1) = ids(:, 1:end - 1) ~= ids(:, 2:end);
edge(1:end - 1, :) = edge(1:end - 1, :) | ids(1:end - 1, :) ~= ids(2:end, :);
tile = zeros(H, W, 3);
for c = 1:3
  plane = reshape(colours(:, c), H, W);
  plane(edge) = 0;
  tile(:, :, c) = plane;
end
end

function rgb = region_colours(ids)
% Well spread hues and shades from the id alone (golden-ratio steps).
ids = double(ids);                  % integer ids would round the products
hue = mod(ids * 0.6180339887, 1);
sat = 0.45 + 0.4 * mod(ids * 0.7548776662, 1);
val = 0.75 + 0.25 * mod(ids * 0.5698402910, 1);
rgb = hsv2rgb([hue, sat, val]);
end
