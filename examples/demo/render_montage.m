function img = render_montage(video, columns, frames)
% RENDER_MONTAGE  A picture of a segmented clip: one row per frame in
%   FRAMES, one column per element of COLUMNS, a struct array with fields
%     title  text above the column
%     ids    [] for the frames themselves, or height x width x frames region
%            ids: each region in a flat colour of its own, the same in every
%            frame (so a region is followed through time by its colour),
%            with its boundaries in black
%   VIDEO is height x width x 3 x frames, RGB doubles in [0, 1].
[H, W, ~, ~] = size(video);
scale = 2;                      % of the font
gap = 3;
left = 5 * 4 * scale;           % room for "T" and a frame number
top = 5 * scale + 8;
back = [0.12 0.12 0.12];
rows = numel(frames);
cols = numel(columns);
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
    frame = video(:, :, :, t);
    if isempty(columns(j).ids)
      tile = frame;
    else
      tile = paint(columns(j).ids(:, :, t));
    end
    img(y0 + (1:H), x0 + (1:W), :) = tile;
    if j == 1
      img = draw_text(img, sprintf('T%d', t), y0 + 2, 2, scale, [1 1 1]);
    end
  end
end
img = min(1, max(0, img));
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
hue = mod(ids * 0.6180339887, 1);
sat = 0.45 + 0.4 * mod(ids * 0.7548776662, 1);
val = 0.75 + 0.25 * mod(ids * 0.5698402910, 1);
rgb = hsv2rgb([hue, sat, val]);
end
