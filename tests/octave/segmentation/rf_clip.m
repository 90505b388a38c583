function video = rf_clip (frames, height, width)
  % height x width x 3 x frames uint8: a dark and a light half, a red
  % square moving right (the clip of tests/python/test_segmentation.py).
  video = zeros (height, width, 3, frames, 'uint8');
  half = floor (width / 2);
  for t = 1:frames
    video(:, 1:half, :, t) = repmat (reshape (uint8 ([50 50 45]), 1, 1, 3), height, half);
    video(:, half + 1:end, :, t) = repmat (reshape (uint8 ([205 205 185]), 1, 1, 3), height, width - half);
    rows = floor (height / 4) + 1:floor (height / 2);
    columns = 3 + t - 1:2 + t - 1 + floor (width / 4);
    video(rows, columns, :, t) = repmat (reshape (uint8 ([230 25 25]), 1, 1, 3), numel (rows), numel (columns));
  end
end
